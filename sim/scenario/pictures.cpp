#include "scenario/pictures.h"

bool save_picture(const Screen&, const std::string&, const std::string&, std::string&,
                  std::string& error) {
    error = "this build has no frame pictures yet";
    return false;
}
