// The platform layer's POSIX form may include the system's headers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
