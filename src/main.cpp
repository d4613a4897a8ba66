/*
 * Hands the whole program to the native start-up, which never returns.
 */
#include "lib/run.hpp"

// No return statement follows, because run is declared noreturn.
int main() { quorvell::run(); }
