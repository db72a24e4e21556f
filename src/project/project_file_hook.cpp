#include "project/project_file_hook.h"

namespace vrq {

void load_project_file(Form& /*f*/, const QString& /*path*/) {}

}  // namespace vrq
