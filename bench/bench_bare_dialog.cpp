// The yardstick of the start-up benchmark: a bare application showing an
// empty dialog.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(382, 450);
    dialog.show();
    return app.exec();
}
