#pragma once

#include <QString>

class AppEvents;

// Desktop helpers of the picture workspace and the transfer list.
class ManageImageUtils {
public:
    // Shows the local folder `path` in the desktop's file manager: "explorer" with the path as its
    // only argument on Windows, the desktop's handler for folders (xdg-open) elsewhere; never
    // through a shell. A folder that is not there, or no program to show it, gives the error
    // toast "打开文件夹时发生错误: " and why. True when the file manager was started.
    static bool openFolder(AppEvents &events, const QString &path);
};
