// A library whose constructor faults while the system loader runs it: the
// host must see that in its trial load and never load it itself.
#include <csignal>

__attribute__((constructor)) static void fault_while_loading() { std::raise(SIGSEGV); }
