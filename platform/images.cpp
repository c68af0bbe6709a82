// Numbered images: bitmaps and icons from files held in memory, images
// created in display format, and drawing into them.
#include <cstring>

#include "platform/internal.h"
#include "platform/platform.h"

struct ImageRecord {
    HBITMAP bitmap;
    HICON icon;
};

static ImageRecord imageTable[kMaxImages];
static HDC drawingDc = nullptr;
// One memory DC serves every drawing, and one more every picture drawn in:
// a rebuild draws every face, and a DC made and freed per face cost more
// than the drawing itself.
static HDC keptDrawingDc = nullptr;
static HDC keptSourceDc = nullptr;
static HGDIOBJ drawingOldBitmap = nullptr;

static bool validImageNumber(int number)
{
    return number >= 0 && number < kMaxImages;
}

bool isImage(int number)
{
    return validImageNumber(number) && (imageTable[number].bitmap || imageTable[number].icon);
}

bool imageHandles(int number, HBITMAP& bitmap, HICON& icon)
{
    if (!isImage(number)) {
        return false;
    }
    bitmap = imageTable[number].bitmap;
    icon = imageTable[number].icon;
    return true;
}

void freeImage(int number)
{
    if (!isImage(number)) {
        return;
    }
    if (imageTable[number].bitmap) {
        DeleteObject(imageTable[number].bitmap);
    }
    if (imageTable[number].icon) {
        DestroyIcon(imageTable[number].icon);
    }
    imageTable[number] = ImageRecord{};
}

void releaseImages()
{
    stopDrawing();
    if (keptDrawingDc) {
        DeleteDC(keptDrawingDc);
        keptDrawingDc = nullptr;
    }
    if (keptSourceDc) {
        DeleteDC(keptSourceDc);
        keptSourceDc = nullptr;
    }
    for (int n = 0; n < kMaxImages; ++n) {
        freeImage(n);
    }
}

// A picture in the screen's format. On a screen of 32 bits per pixel it is
// a DIB section of that format, the same pixels as a bitmap made for the
// screen: under Wine every selection of a device bitmap into a DC (each
// drawing of a face, each paint of its button) asks the display's settings
// of its server again, and a DIB section's does not.
static HBITMAP createDisplayBitmap(int width, int height)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    if (screen && GetDeviceCaps(screen, BITSPIXEL) == 32) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down, as a device bitmap
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    if (!bitmap) {
        bitmap = CreateCompatibleBitmap(screen, width, height);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A BMP file: file header, info header (+ palette), pixel rows.
static HBITMAP bitmapFromFile(const unsigned char* data, size_t size)
{
    if (size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M') {
        return nullptr;
    }
    BITMAPFILEHEADER file;
    std::memcpy(&file, data, sizeof(file));
    if (file.bfOffBits >= size) {
        return nullptr;
    }
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(data + sizeof(BITMAPFILEHEADER));
    LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    if (info->bmiHeader.biWidth <= 0 || height <= 0) {
        return nullptr;
    }
    HBITMAP bitmap = createDisplayBitmap(info->bmiHeader.biWidth, height);
    HDC screen = GetDC(nullptr);
    // The file's pixels in the screen's format, as CreateDIBitmap gives them.
    if (bitmap && !SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), data + file.bfOffBits, info, DIB_RGB_COLORS)) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

#pragma pack(push, 1)
struct IconDirectory {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconDirectoryEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    DWORD imageOffset;
};
#pragma pack(pop)

// An ICO file: directory, then the first image with its mask.
static HICON iconFromFile(const unsigned char* data, size_t size)
{
    if (size < sizeof(IconDirectory) + sizeof(IconDirectoryEntry)) {
        return nullptr;
    }
    IconDirectory directory;
    std::memcpy(&directory, data, sizeof(directory));
    if (directory.reserved != 0 || directory.type != 1 || directory.count == 0) {
        return nullptr;
    }
    IconDirectoryEntry entry;
    std::memcpy(&entry, data + sizeof(directory), sizeof(entry));
    if (entry.imageOffset >= size || entry.bytesInResource > size - entry.imageOffset) {
        return nullptr;
    }
    int width = entry.width ? entry.width : 256;
    int height = entry.height ? entry.height : 256;
    return CreateIconFromResourceEx(const_cast<PBYTE>(data + entry.imageOffset), entry.bytesInResource, TRUE,
                                    0x00030000, width, height, LR_DEFAULTCOLOR);
}

bool loadImageFromMemory(int number, const void* data, size_t size)
{
    if (!validImageNumber(number) || !data) {
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    ImageRecord record = {};
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        record.bitmap = bitmapFromFile(bytes, size);
    } else {
        record.icon = iconFromFile(bytes, size);
    }
    if (!record.bitmap && !record.icon) {
        return false;
    }
    freeImage(number);
    imageTable[number] = record;
    return true;
}

bool loadResourceImage(int number, int resourceId)
{
    const void* data = nullptr;
    size_t size = 0;
    return resourceData(resourceId, data, size) && loadImageFromMemory(number, data, size);
}

bool createImage(int number, int width, int height)
{
    if (!validImageNumber(number)) {
        return false;
    }
    // A rebuild draws every face again: a picture of the same size is drawn
    // over rather than made anew (under Wine each screen DC is a round trip).
    BITMAP same;
    bool reusable = isImage(number) && imageTable[number].bitmap && !imageTable[number].icon &&
                    GetObjectA(imageTable[number].bitmap, sizeof(same), &same) && same.bmWidth == width &&
                    same.bmHeight == height;
    if (!reusable) {
        HBITMAP bitmap = createDisplayBitmap(width, height);
        if (!bitmap) {
            return false;
        }
        freeImage(number);
        imageTable[number].bitmap = bitmap;
    }
    // A new image starts black.
    if (startDrawing(number)) {
        drawBox(0, 0, width, height, 0);
        stopDrawing();
    }
    return true;
}

HDC startDrawing(int number)
{
    stopDrawing();
    if (!validImageNumber(number) || !imageTable[number].bitmap) {
        return nullptr;
    }
    if (!keptDrawingDc) {
        keptDrawingDc = CreateCompatibleDC(nullptr);
    }
    if (keptDrawingDc) {
        drawingOldBitmap = SelectObject(keptDrawingDc, imageTable[number].bitmap);
        drawingDc = keptDrawingDc;
    }
    return drawingDc;
}

void stopDrawing()
{
    if (!drawingDc) {
        return;
    }
    SelectObject(drawingDc, drawingOldBitmap);
    drawingDc = nullptr;
    drawingOldBitmap = nullptr;
}

void drawBox(int x, int y, int width, int height, unsigned color)
{
    if (!drawingDc) {
        return;
    }
    HBRUSH brush = CreateSolidBrush(color);
    RECT area = {x, y, x + width, y + height};
    FillRect(drawingDc, &area, brush);
    DeleteObject(brush);
}

void drawImage(int image, int x, int y)
{
    if (!drawingDc || !isImage(image)) {
        return;
    }
    if (imageTable[image].icon) {
        drawIcon(imageTable[image].icon, x, y);
        return;
    }
    BITMAP info;
    GetObjectA(imageTable[image].bitmap, sizeof(info), &info);
    if (!keptSourceDc) {
        keptSourceDc = CreateCompatibleDC(drawingDc);
    }
    if (!keptSourceDc) {
        return;
    }
    HGDIOBJ old = SelectObject(keptSourceDc, imageTable[image].bitmap);
    BitBlt(drawingDc, x, y, info.bmWidth, info.bmHeight, keptSourceDc, 0, 0, SRCCOPY);
    SelectObject(keptSourceDc, old);
}

void drawIcon(HICON icon, int x, int y)
{
    if (drawingDc && icon) {
        DrawIconEx(drawingDc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    }
}
