// Writes its argument to the ID file beside this program, as the window's WriteID does.
#include <chipid/IdFile.h>

int main(int argc, char** argv)
{
    return argc == 2 && chipid::WriteIdFile(chipid::IdFileBesideProgram(), argv[1]) ? 0 : 1;
}
