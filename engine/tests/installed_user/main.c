/* Opens the engine found beside the installed library, sends a matrix through a statement and
   checks what comes back. Exits non-zero with a message on the first thing that is wrong. */
#include <engine.h>
#include <stdio.h>

static int fail(const char *what)
{
    fprintf(stderr, "engine user: %s\n", what);
    return 1;
}

int main(void)
{
    Engine *engine = engOpen(NULL);
    if (engine == NULL)
        return fail("engOpen(NULL) found no engine server beside the library");

    mxArray *a = mxCreateDoubleMatrix(2, 1, mxREAL);
    mxGetPr(a)[0] = 3.0;
    mxGetPr(a)[1] = 4.0;
    int put = engPutVariable(engine, "a", a);
    mxDestroyArray(a);
    if (put != 0 || engEvalString(engine, "n = norm(a) * [1 2];") != 0)
        return fail("put or eval failed");

    mxArray *n = engGetVariable(engine, "n");
    int right = n != NULL && mxGetM(n) == 1 && mxGetN(n) == 2 && mxGetPr(n)[0] == 5.0 &&
                mxGetPr(n)[1] == 10.0;
    mxDestroyArray(n);
    if (engClose(engine) != 0)
        return fail("engClose failed");
    return right ? 0 : fail("norm([3; 4]) * [1 2] did not come back as [5 10]");
}
