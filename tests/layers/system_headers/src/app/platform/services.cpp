// The Qt program may use the system beside Qt's classes: not checked here.
#include <unistd.h>
