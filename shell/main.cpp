// The entry of quarnel: the framework runs the application object.
#include "framework/app.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
