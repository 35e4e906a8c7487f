// The program's entry: one running instance per user, start-up, the main
// loop and shut-down. app/main.cpp turns argv into the arguments.
#pragma once

#include <string>

constexpr const char* kInstanceName = "ZovakVennar";  // the semaphore's name and the frame's class

struct ApplicationArguments {
    std::u16string commandLine;  // the whole command line, handed over to a running instance
    int showCommand = 1;
    // Posts the quit message as soon as the loop starts (the command line's
    // "--quit" or VENNAR_QUIT_AT_ONCE=1), for scripted and headless runs.
    bool quitAtOnce = false;
};

// The quit message's parameter after a normal run; 0 when start-up ends
// early or the command line went to a running instance.
int RunApplication(const ApplicationArguments& arguments);

// String lists whose counts start-up checks: a wrong count shows message 2
// and start-up goes on. Answers whether all counts were right.
bool CheckStartupStringCounts();
