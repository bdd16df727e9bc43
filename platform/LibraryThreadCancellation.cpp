/*
 * Turns cancellation off for the calling thread and hands back its earlier state, so nested uses
 * restore what they found.
 */
#include "platform/LibraryThreadCancellation.h"

#include <pthread.h>

namespace nolk::platform
{

int disableThreadCancellation()
{
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}

void restoreThreadCancellation(int previous)
{
    pthread_setcancelstate(previous, nullptr);
}

} // namespace nolk::platform
