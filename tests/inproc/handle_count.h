// Live GDI objects and icons of this process, counted by probing handle
// values (GetGuiResources always answers 0 under Wine).
#pragma once

int liveGdiObjects();
int liveIcons();
