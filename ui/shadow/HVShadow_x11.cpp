#include <QX11Info>

// Whether an X11 compositing manager runs, so translucent windows blend.
bool hvShadowCompositorRunning()
{
    return QX11Info::isPlatformX11() && QX11Info::isCompositingManagerRunning();
}
