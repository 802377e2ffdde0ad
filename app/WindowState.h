// Process-wide values that only the windows use: the developer window, the last picture and the
// display sizes. All of them live on the GUI thread.
#pragma once

#include <QImage>

class DevelopView;

extern DevelopView* developerWindow;
extern QImage lastImage;
extern int displaySize;
extern int screenWidth;
extern int screenHeight;
