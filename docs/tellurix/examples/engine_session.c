/* A C program with an Octave engine session: a matrix in, statements run, the result out. */
#include <engine.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    Engine *ep = engOpen(NULL); /* the server installed beside the library */
    if (ep == NULL) {
        fprintf(stderr, "the engine did not start\n");
        return 1;
    }

    /* Matrices are column-major: the first column of A is 1, 3. */
    const double values[] = {1.0, 3.0, 2.0, 4.0};
    mxArray *a = mxCreateDoubleMatrix(2, 2, mxREAL);
    memcpy(mxGetPr(a), values, sizeof values);
    engPutVariable(ep, "A", a);
    mxDestroyArray(a);

    /* What statements print lands in the buffer, replaced by each engEvalString. */
    char output[256];
    engOutputBuffer(ep, output, sizeof output);
    engEvalString(ep, "B = A * A'; printf('det(B) = %g\\n', det(B));");
    printf("Octave printed: %s", output);

    mxArray *b = engGetVariable(ep, "B");
    printf("B is %zu-by-%zu:", (size_t)mxGetM(b), (size_t)mxGetN(b));
    for (size_t k = 0; k < mxGetM(b) * mxGetN(b); ++k)
        printf(" %g", mxGetPr(b)[k]);
    printf("\n");
    mxDestroyArray(b);

    /* A failing statement still returns 0: the engine ran it. Octave's message is kept. */
    int status = engEvalString(ep, "no_such_function(1)");
    printf("status %d, error: %s\n", status, engLastError(ep));

    engOutputBuffer(ep, NULL, 0);
    return engClose(ep);
}
