#include "corpus.h"
int main() { return 0; }
