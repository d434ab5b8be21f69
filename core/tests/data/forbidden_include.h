// A core file must not include this.
#include <QtCore/QObject>
