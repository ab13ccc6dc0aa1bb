// Stands in until the menus are built.
#include "frontend/menus.h"

std::string saved_file_name;
