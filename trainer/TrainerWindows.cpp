#include "TrainerWindows.h"

#include "About.h"
#include "DownVarPack.h"
#include "LoadingWindow.h"
#include "Main.h"
#include "ProxySet.h"
#include "VerSound.h"
#include "viewOGE.h"

TForm1 *CreateTrainerWindows()
{
    Form1 = new TForm1();
    CreateOwnedWindows();
    return Form1;
}

TForm1 *CreateMainWindow()
{
    Form1 = new TForm1(nullptr, TForm1::HiddenPages::Later);
    return Form1;
}

void CreateOwnedWindows()
{
    Form2 = new TForm2(Form1);
    Form5 = new TForm5(Form1);
    Form6 = new TForm6(Form1);
    Form7 = new TForm7(Form1);
    Form8 = new TForm8(Form1);
    Form9 = new TForm9(Form1);
}
