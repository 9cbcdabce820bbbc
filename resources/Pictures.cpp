#include "resources/Pictures.h"

namespace {

// The three drawings of the face, and which of them each animation element shows: a smile, then
// laughter that alternates between the open-eyed and the squinting picture, then the smile again.
const char *const kFaceSmile = ":/pictures/face-smile.xpm";
const char *const kFaceLaugh = ":/pictures/face-laugh.xpm";
const char *const kFaceLaughSquint = ":/pictures/face-laugh-squint.xpm";

const char *const kElementPictures[kAnimationElementCount] = {
    kFaceSmile, // 0
    kFaceLaugh, // 1
    kFaceLaughSquint, // 2
    kFaceLaugh, // 3
    kFaceLaughSquint, // 4
    kFaceLaugh, // 5
    kFaceLaughSquint, // 6
    kFaceLaugh, // 7
    kFaceSmile, // 8
    kFaceSmile, // 9
    kFaceSmile, // 10
};

} // namespace

QPixmap animationPicture(int element)
{
    if (element < 0 || element >= kAnimationElementCount)
        return QPixmap();
    return QPixmap(QString::fromLatin1(kElementPictures[element]));
}

QIcon windowIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/icon-16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pictures/icon-32.xpm"), QSize(32, 32));
    return icon;
}
