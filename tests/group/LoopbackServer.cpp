// The connection suite's loopback server, built into this suite as well.
#include "connection/TestServer.cpp"
