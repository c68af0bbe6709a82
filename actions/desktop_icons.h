/*
 * Brings the desktop icons and their menu mark into line with the setting.
 */
#pragma once

void applyDesktopIcons();
