#pragma once
// Control ids of the test program's window definition TESTWINDOW.
#define kCloseButton 1001
#define kOtherButton 1002
#define kLabel 1003
