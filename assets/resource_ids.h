// Resource numbers of the embedded artwork and sounds (complete files, RCDATA).
#pragma once

#define IDI_APPLICATION_ICON 1

#define IDR_TEXTURE_FIRST 201  // textures 1..9 are 201..209
#define IDR_ARROW_PARKED 213   // arrow pointing left
#define IDR_ARROW_SHOWN 214    // arrow pointing right

#define IDR_ICON_RESTART 300
#define IDR_ICON_LOGOFF 301
#define IDR_ICON_SHUTDOWN 302
#define IDR_ICON_DOCUMENTS 303
#define IDR_ICON_FALLBACK 319

#define IDR_SOUND_SLIDE 401
#define IDR_SOUND_ADDED 402
