// Every numbered object of the program, its colours and its geometry, in one place.
// The event codes come with the event wait, in platform/platform.h.
#pragma once

// Windows
const int kBarWindow = 4;
const int kTransparencyWindow = 7;

// Timers of the bar window
const int kFullScreenTimer = 1;

// Gadgets
const int kSliderGadget = 8;
const int kArrowGadget = 11;
const int kFirstSlotGadget = 100;  // slot k is gadget 100 + k

// Images
const int kImageRestart = 0;
const int kImageLogoff = 1;
const int kImageShutdown = 2;
const int kImageDocuments = 3;
const int kImagePlainSlot = 12;
const int kImageArrowParked = 13;
const int kImageArrowShown = 14;
const int kImageFallback = 19;
const int kImageFirstTexture = 20;  // texture t (1..9) is image 19 + t
const int kImageFirstFace = 29;     // face of entry i is image 29 + i

// The picture of a texture setting: 0 the plain slot colour, 1..9 the
// textures; -1 for any other value.
inline int textureImage(int texture)
{
    if (texture == 0) {
        return kImagePlainSlot;
    }
    if (texture >= 1 && texture <= 9) {
        return kImageFirstTexture - 1 + texture;
    }
    return -1;
}

// Menus and their items
const int kPopupMenu = 15;

const int kItemExit = 0;
const int kItemTransparency = 1;
const int kItemFirstTexture = 2;    // items 2..10: textures 1..9
const int kItemLastTexture = 10;
const int kItemPlainTexture = 11;
const int kItemRemoveAll = 12;
const int kItemRemoveHovered = 13;
const int kItemSoundOn = 15;
const int kItemSoundOff = 16;
const int kItemSticky = 17;
const int kItemDockTop = 18;
const int kItemDockBottom = 19;
const int kItemVersionLine = 20;
const int kItemNoticeLine = 21;
const int kItemFirstSystemEntry = 23;  // items 23..32: the ten system entries
const int kItemLastSystemEntry = 32;
const int kItemAutostart = 34;
const int kItemGerman = 40;
const int kItemEnglish = 41;
const int kItemHideDesktopIcons = 43;
const int kItemHomePage = 50;
const int kItemHelpPage = 51;
const int kItemDownloadPage = 52;

// Colours, laid out as a Windows COLORREF (red in the low byte)
constexpr unsigned colorRgb(unsigned red, unsigned green, unsigned blue)
{
    return red | (green << 8) | (blue << 16);
}
const unsigned kBarColor = colorRgb(138, 197, 255);
const unsigned kPlainSlotColor = colorRgb(109, 170, 220);

// Geometry
const int kBarHeight = 40;
const int kArrowWidth = 20;
const int kSlotSize = 40;
const int kSlotPitch = 43;
const int kFirstSlotX = 23;
const int kBottomOffset = 46;  // bar top above the taskbar top
