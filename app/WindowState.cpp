/*
 * Defines the window globals; the screen sizes start at zero and the display size at 600.
 */
#include "app/WindowState.h"

DevelopView* developerWindow = nullptr;
QImage lastImage;
int displaySize = 600;
int screenWidth = 0;
int screenHeight = 0;
