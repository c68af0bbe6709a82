/* xdnd-drop STATUS-FILE X Y PATH...
 *
 * Drags the files PATH... from outside onto the screen point (X, Y), as a
 * file manager does: the pointer moves there, and an XDND source offers the
 * files as text/uri-list to the XdndAware window under the point. Writes
 * "ok" and on a second line the time of the drop (milliseconds since 1970),
 * or what went wrong, to STATUS-FILE (a Windows caller cannot read a Unix
 * program's exit code). Built natively with Xlib. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

/* State shared by the steps of the one drag this process makes. main fills in the windows and
   atoms before any message goes out; pump sets the flags from the target's answers, and main waits
   on them. */
static Display *display;
static Window source, target;
static Atom aAware, aEnter, aPosition, aStatus, aDrop, aFinished, aSelection, aActionCopy, aUriList;
static char *uriList;
static int served, statusSeen, accepted, finished;

static long nowMs(void)
{
    struct timeval tv;
    gettimeofday(&tv, NULL);
    return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

static void appendUri(const char *path)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t used = uriList ? strlen(uriList) : 0;
    uriList = realloc(uriList, used + strlen(path) * 3 + 16);
    char *out = uriList + used;
    out += sprintf(out, "file://");
    for (const unsigned char *p = (const unsigned char *)path; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
            strchr("/-_.~", *p)) {
            *out++ = (char)*p;
        } else {
            *out++ = '%';
            *out++ = hex[*p >> 4];
            *out++ = hex[*p & 15];
        }
    }
    strcpy(out, "\r\n");
}

/* Only the presence of the property counts: for a missing one the call still succeeds, but gives
   the type None. The version stored in it is not looked at. */
static int isAware(Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    int found = XGetWindowProperty(display, window, aAware, 0, 1, False, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success && type != None;
    if (data) XFree(data);
    return found;
}

/* The topmost XdndAware window under the point, searched from the root down. */
static Window awareWindowAt(int x, int y)
{
    Window root = DefaultRootWindow(display), window = root, child = None;
    int cx, cy;
    /* Each round asks which child of the current window holds the point and steps into it, until
       there is none. The first aware window on the way down wins, even if one inside it is aware
       too; the root itself is not tested. */
    while (XTranslateCoordinates(display, root, window, x, y, &cx, &cy, &child) && child != None) {
        window = child;
        if (isAware(window)) return window;
    }
    return None;
}

/* Sends one XDND message to target, which must have been found before. The first data word names
   the source window, so that the target knows whom to answer; the other four depend on the message
   type. */
static void sendMessage(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* Answers a request for the dragged data: the data is put into a property on the requestor's
   window first, then SelectionNotify tells it to look there. */
static void answerRequest(XSelectionRequestEvent *request)
{
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    /* None means refusal and stays for any target other than the two below. The reply is sent even
       then, so that the requestor is not left waiting. */
    reply.xselection.property = None;
    /* Older clients may name no property; by convention the target atom then serves as one. */
    Atom property = request->property != None ? request->property : request->target;
    if (request->target == aUriList) {
        XChangeProperty(display, request->requestor, property, aUriList, 8, PropModeReplace,
                        (unsigned char *)uriList, (int)strlen(uriList));
        reply.xselection.property = property;
        ++served;
    } else if (request->target == XInternAtom(display, "TARGETS", False)) {
        Atom targets[1] = {aUriList};
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (unsigned char *)targets, 1);
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* Handles events until the condition holds or the time is up. */
static int pump(int *condition, long timeoutMs)
{
    long end = nowMs() + timeoutMs;
    for (;;) {
        /* The queue is emptied before polling: events that Xlib has already read from the socket
           would not wake poll. */
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answerRequest(&event.xselectionrequest);
            } else if (event.type == ClientMessage && event.xclient.message_type == aStatus) {
                statusSeen = 1;
                /* Bit 0 of this word says whether the target would take the drop at this point. */
                accepted = (event.xclient.data.l[1] & 1) != 0;
            } else if (event.type == ClientMessage && event.xclient.message_type == aFinished) {
                finished = 1;
            }
        }
        if (condition && *condition) return 1;
        long left = end - nowMs();
        if (left <= 0) return condition ? *condition : 1;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, (int)(left < 20 ? left : 20));
    }
}

/* Returns the exit code for main: 0 only when the text is exactly "ok", otherwise 1. */
static int report(const char *statusFile, const char *text)
{
    FILE *file = fopen(statusFile, "w");
    if (file) {
        fprintf(file, "%s\n", text);
        fclose(file);
    }
    fprintf(stderr, "xdnd-drop: %s\n", text);
    return strcmp(text, "ok") == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: xdnd-drop STATUS-FILE X Y PATH...\n");
        return 2;
    }
    const char *statusFile = argv[1];
    int x = atoi(argv[2]), y = atoi(argv[3]);
    for (int n = 4; n < argc; ++n) appendUri(argv[n]);
    display = XOpenDisplay(NULL);
    if (!display) return report(statusFile, "no display");
    aAware = XInternAtom(display, "XdndAware", False);
    aEnter = XInternAtom(display, "XdndEnter", False);
    aPosition = XInternAtom(display, "XdndPosition", False);
    aStatus = XInternAtom(display, "XdndStatus", False);
    aDrop = XInternAtom(display, "XdndDrop", False);
    aFinished = XInternAtom(display, "XdndFinished", False);
    aSelection = XInternAtom(display, "XdndSelection", False);
    aActionCopy = XInternAtom(display, "XdndActionCopy", False);
    aUriList = XInternAtom(display, "text/uri-list", False);
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

    /* The user's pointer rests where the files are let go. */
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    /* Makes sure the server has moved the pointer before the search and the drag go on. */
    XSync(display, False);
    target = awareWindowAt(x, y);
    if (target == None) return report(statusFile, "no XdndAware window under the point");
    /* The selection must be owned before XdndEnter goes out, as the target may ask for the data
       from then on. */
    XSetSelectionOwner(display, aSelection, source, CurrentTime);
    if (XGetSelectionOwner(display, aSelection) != source) return report(statusFile, "no selection");

    /* The top byte is the protocol version, 5. The lowest bit is clear, which means that the types
       are all listed in the message itself, here just one. */
    sendMessage(aEnter, 5L << 24, (long)aUriList, 0, 0);
    pump(NULL, 150);  /* the target may fetch the data on entering */
    /* The point is packed into one word, x in the high 16 bits and y in the low: (300, 20) gives
       300 * 65536 + 20 = 19660820. */
    sendMessage(aPosition, 0, ((long)x << 16) | (y & 0xFFFF), CurrentTime, (long)aActionCopy);
    if (!pump(&statusSeen, 3000)) return report(statusFile, "no XdndStatus");
    if (!accepted) return report(statusFile, "drop refused");
    sendMessage(aDrop, 0, CurrentTime, 0, 0);
    /* Taken right after sending, so that the wait for XdndFinished does not count in the reported
       time. */
    long dropped = nowMs();
    /* The connection stays open until the target is done, because pump still has to hand over the
       data after the drop. */
    if (!pump(&finished, 3000)) return report(statusFile, "no XdndFinished");
    XCloseDisplay(display);
    /* The wall-clock moment of the drop, for timing from the other side. */
    char text[64];
    snprintf(text, sizeof text, "ok\n%ld", dropped);
    /* With the time on a second line the text is no longer just "ok", so the value report returns
       is not used and success is returned below. */
    report(statusFile, text);
    return 0;
}
