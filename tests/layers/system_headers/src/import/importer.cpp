#  include <sys/stat.h>
