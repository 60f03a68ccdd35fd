// The scene suite's child processes and automation client, built into this suite too.
#include "scenes/ChildProcess.cpp"
