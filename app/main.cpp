// Vennar's entry: turns the command line into the application's arguments.
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/application.h"

int main(int argc, char** argv) {
    ApplicationArguments arguments;
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        line += argv[i];
        if (i > 0 && std::strcmp(argv[i], "--quit") == 0) arguments.quitAtOnce = true;
    }
    arguments.commandLine.assign(line.begin(), line.end());
    const char* quit = std::getenv("VENNAR_QUIT_AT_ONCE");
    if (quit != nullptr && std::strcmp(quit, "1") == 0) arguments.quitAtOnce = true;
    return RunApplication(arguments);
}
