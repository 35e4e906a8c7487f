// Vennar's entry: turns the command line into the application's arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/module_table.h"
#include "shell/application.h"
#include "system/controls/dialog_template.h"

int main(int argc, char** argv) {
    ApplicationArguments arguments;
    std::string line;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        // Words that begin with "--" are options of this start, never names of
        // documents: they are neither opened nor handed to a running instance.
        // After "--" every word is a name.
        if (i > 0 && options && std::strncmp(argv[i], "--", 2) == 0) {
            if (std::strcmp(argv[i], "--") == 0) options = false;
            else if (std::strcmp(argv[i], "--quit") == 0) arguments.quitAtOnce = true;
            else std::fprintf(stderr, "vennar: unknown option %s ignored\n", argv[i]);
            continue;
        }
        if (i > 0) line += ' ';
        // A word with a space stays one name for the command line's tokens.
        const bool quote = std::strchr(argv[i], ' ') != nullptr && std::strchr(argv[i], '"') == nullptr;
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    arguments.commandLine = sys::Utf8ToUtf16(line);
    const char* quit = std::getenv("VENNAR_QUIT_AT_ONCE");
    if (quit != nullptr && std::strcmp(quit, "1") == 0) arguments.quitAtOnce = true;
    InstallModuleLoaderHooks();
    return RunApplication(arguments);
}
