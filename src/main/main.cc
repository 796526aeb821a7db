/*
 * Passes the arguments to app_main and returns its result as the exit status.
 */
#include "platform/gtk_app.h"

int main(int argc, char** argv) { return orvel::app_main(argc, argv); }
