// The connection suite's scripted loopback server, built into this suite too.
#include "connection/TestServer.cpp"
