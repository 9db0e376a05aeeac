#include "tarvo.h"

int main() { return tarvo::run_program(); }
