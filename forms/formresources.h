// The pictures compiled into the windows' library (Qt resources under ":/forms"). A static
// library's resources must be registered once before the first use.
#pragma once

void InitFormResources();
