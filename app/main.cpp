// Vennar's entry: turns the command line into the application's arguments.
#include <cstdio>

int main(int, char**) {
    std::fprintf(stderr,
                 "Vennar 4.0: the application shell is not part of this build yet; "
                 "nothing to run. Exiting.\n");
    return 0;
}
