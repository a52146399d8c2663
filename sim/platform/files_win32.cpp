// Windows keeps who may write in a folder in its access list, which no
// cheap call reads (the read-only attribute means nothing on a folder): the
// run tells a folder it could not write in when it tries.
#include "platform/files.h"

bool can_write_in(const std::string&) { return true; }
