// nimbrel-reader: the reader of files (file_reader.hpp), a program of its own so that
// each reader loads GLib and GIO only, not the toolkit and the web engine the program
// needs. The program starts it with a socket as its standard input and output.
#include <unistd.h>

#include <cstdio>

#include "platform/linux/file_reader.hpp"

int main(int argc, char**)
{
    if (argc != 1) {
        std::fprintf(stderr, "nimbrel-reader: takes no arguments; Nimbrel starts it to read files\n");
        return 2;
    }
    return nimbrel::platform::serve_file_reads(STDIN_FILENO, STDOUT_FILENO);
}
