// The toolkit builds the interface's signal and meta-object with this file.
#include "Tallyvane/StatusItems/PanelIcon.h"
