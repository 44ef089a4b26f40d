/* Stands in for a tool program in the session test: waits until it is ended. */
#include <unistd.h>

int main(void) {
    for (;;) pause();
}
