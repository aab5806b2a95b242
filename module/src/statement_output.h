/* Hands what an evaluated statement printed to Python's own streams. */
#ifndef TELLURIX_STATEMENT_OUTPUT_H
#define TELLURIX_STATEMENT_OUTPUT_H

#include "engine.h"

/* Writes the last statement's output to sys.stdout and its error message to sys.stderr;
   -1 with the exception set when a stream's write fails. */
int report_statement_output(Engine *session);

#endif
