#include "Main.h"

void TForm1::InitExamPages() {}
