# The Qt the viewer library, the demos and their tests build with: Qt 6 by default, Qt 5.15
# with -DONDREL_QT5=ON. One source serves both; it needs QOpenGLWidget, which Qt 6 keeps in its
# OpenGLWidgets module and Qt 5 in Widgets.
#
# Sets ONDREL_QT_MAJOR (6 or 5), ONDREL_QT_COMPONENTS (what Ondrel's package finds again for
# its users) and ONDREL_QT_LIBRARIES (the versioned targets Ondrel links). Tests use the
# versionless Qt:: targets both versions define.
option(ONDREL_QT5 "Build the viewer library and the demos with Qt 5.15 instead of Qt 6" OFF)

if(ONDREL_QT5)
  set(ONDREL_QT_MAJOR 5)
  set(ONDREL_QT_COMPONENTS Widgets)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Test)
else()
  set(ONDREL_QT_MAJOR 6)
  set(ONDREL_QT_COMPONENTS Widgets OpenGL OpenGLWidgets)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Test)
endif()

set(ONDREL_QT_LIBRARIES "")
foreach(component ${ONDREL_QT_COMPONENTS})
  list(APPEND ONDREL_QT_LIBRARIES Qt${ONDREL_QT_MAJOR}::${component})
endforeach()
message(STATUS "Ondrel and the demos build with Qt ${Qt${ONDREL_QT_MAJOR}_VERSION}")
