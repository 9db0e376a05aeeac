/* The least a process that prints one line costs, for tarvo workday to be held against. */
#include <stdio.h>

int main(void) {
    puts("工作日");
    return 0;
}
