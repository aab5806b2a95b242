/* tellurix.Picture: PNG bytes with their pixel size, shown inline by IPython and Jupyter
   (_repr_png_) and written to a file by save(). */
#include "picture.h"
#include "messages.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <structmember.h>

/* A Picture's png is always a bytes object, because make_picture converts its input first; width
   and height are read once from the header so repr and the getters never parse again. */
typedef struct {
    PyObject_HEAD
    PyObject *png;    /* bytes */
    /* make_picture allows only None or an int here; bool passes too, since it is an int subclass. */
    PyObject *number; /* the figure's number, or None */
    unsigned long width;
    unsigned long height;
} Picture;

/* A PNG file opens with an 8-byte signature and then the IHDR chunk: its 4-byte length, its
   tag, then width and height as big-endian 32-bit numbers. */
static const unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
/* The 8-byte signature and the chunk's 4-byte length come first, so the tag sits at 12, width at
   16 and height at 20, and 24 bytes is the shortest input read. */
enum { ihdr_tag_at = 12, width_at = 16, height_at = 20, header_length = 24 };

static unsigned long big_endian_32(const unsigned char *at)
{
    /* Bytes 00 00 01 E0 give 480. */
    return ((unsigned long)at[0] << 24) | ((unsigned long)at[1] << 16) |
           ((unsigned long)at[2] << 8) | (unsigned long)at[3];
}

/* Width and height from the header; 0 with ValueError set when the bytes are not a PNG. */
static int read_png_size(PyObject *png, unsigned long *width, unsigned long *height)
{
    const unsigned char *data = (const unsigned char *)PyBytes_AS_STRING(png);
    /* Length is tested first, so neither memcmp reads past a short input: a 20-byte input is
       rejected before any compare. */
    if (PyBytes_GET_SIZE(png) < header_length || memcmp(data, png_signature, 8) != 0 ||
        memcmp(data + ihdr_tag_at, "IHDR", 4) != 0) {
        raise_message(MESSAGE_NOT_PNG);
        return 0;
    }
    *width = big_endian_32(data + width_at);
    *height = big_endian_32(data + height_at);
    return 1;
}

static PyObject *make_picture(PyTypeObject *type, PyObject *png, PyObject *number)
{
    if (number != Py_None && !PyLong_Check(number)) {
        return raise_message(MESSAGE_PICTURE_NUMBER, Py_TYPE(number)->tp_name);
    }
    /* Accepts bytes, bytearray, buffer objects or iterables of ints, and always gives a new
       reference that the Picture then owns. */
    PyObject *bytes = PyBytes_FromObject(png);
    if (bytes == NULL)
        return NULL;
    unsigned long width, height;
    if (!read_png_size(bytes, &width, &height)) {
        Py_DECREF(bytes);
        return NULL;
    }
    /* tp_alloc returns zeroed memory, so a collector pass before the fields are set visits only
       NULLs. */
    Picture *self = (Picture *)type->tp_alloc(type, 0);
    if (self == NULL) {
        Py_DECREF(bytes);
        return NULL;
    }
    self->png = bytes;
    /* number is borrowed from the caller, so the Picture takes its own reference. */
    Py_INCREF(number);
    self->number = number;
    self->width = width;
    self->height = height;
    return (PyObject *)self;
}

static PyObject *picture_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"png", "number", NULL};
    PyObject *png, *number = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O:Picture", keywords, &png, &number))
        return NULL;
    return make_picture(type, png, number);
}

PyObject *picture_from_png(PyObject *picture_type, PyObject *png, PyObject *number)
{
    return make_picture((PyTypeObject *)picture_type, png, number);
}

static int picture_traverse(Picture *self, visitproc visit, void *arg)
{
    /* Instances of a heap type hold a reference to that type, so the type is visited as well. */
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(self->png);
    Py_VISIT(self->number);
    return 0;
}

static int picture_clear(Picture *self)
{
    /* Py_CLEAR sets each field to NULL before dropping it, so a later dealloc or a member read
       meets NULL, and T_OBJECT_EX reports that as AttributeError. */
    Py_CLEAR(self->png);
    Py_CLEAR(self->number);
    return 0;
}

static void picture_dealloc(Picture *self)
{
    PyTypeObject *type = Py_TYPE(self);
    /* Untracked first, so the collector never traverses an object whose fields are being cleared. */
    PyObject_GC_UnTrack(self);
    picture_clear(self);
    type->tp_free(self);
    /* The type was read before tp_free and is released last, dropping the instance's reference to
       it. */
    Py_DECREF(type);
}

/* Gives, for example, <tellurix.Picture 640x480 PNG>, or <tellurix.Picture of figure 2, 640x480
   PNG>, where %S uses str() of the number. */
static PyObject *picture_repr(Picture *self)
{
    if (self->number == Py_None)
        return PyUnicode_FromFormat("<tellurix.Picture %lux%lu PNG>", self->width, self->height);
    return PyUnicode_FromFormat("<tellurix.Picture of figure %S, %lux%lu PNG>", self->number,
                                self->width, self->height);
}

static PyObject *picture_repr_png(Picture *self, PyObject *unused)
{
    (void)unused;
    /* Returns the stored bytes object itself, with no copy. */
    Py_INCREF(self->png);
    return self->png;
}

static PyObject *picture_save(Picture *self, PyObject *path)
{
    PyObject *encoded = NULL;
    /* Accepts str, bytes or os.PathLike and yields the path encoded as file-system bytes; any
       other type fails here. */
    if (!PyUnicode_FSConverter(path, &encoded))
        return NULL;
    const char *name = PyBytes_AS_STRING(encoded);
    const char *data = PyBytes_AS_STRING(self->png);
    const size_t length = (size_t)PyBytes_GET_SIZE(self->png);
    int saved, error_number = 0;
    /* self holds the bytes, so they outlive the write without the lock. */
    Py_BEGIN_ALLOW_THREADS
    FILE *file = fopen(name, "wb");
    /* A short write counts as a failure, just like a failed open. */
    saved = file != NULL && fwrite(data, 1, length, file) == length;
    /* fclose can fail while flushing buffered data, so its result also decides saved. */
    if (file != NULL && fclose(file) != 0)
        saved = 0;
    if (!saved)
        error_number = errno;
    Py_END_ALLOW_THREADS
    Py_DECREF(encoded);
    if (!saved) {
        /* The OSError carries the caller's own path object as its filename. */
        errno = error_number;
        return PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
    }
    Py_RETURN_NONE;
}

static PyObject *picture_size(Picture *self, void *closure)
{
    (void)closure;
    /* "(kk)" builds a tuple of two unsigned longs. */
    return Py_BuildValue("(kk)", self->width, self->height);
}

static PyObject *picture_width(Picture *self, void *closure)
{
    (void)closure;
    return PyLong_FromUnsignedLong(self->width);
}

static PyObject *picture_height(Picture *self, void *closure)
{
    (void)closure;
    return PyLong_FromUnsignedLong(self->height);
}

/* The "name(...)\n--\n\n" head becomes the type's __text_signature__, which inspect and help()
   show. */
PyDoc_STRVAR(picture_doc,
"Picture(png, number=None)\n--\n\n"
"A figure drawn by the engine: the bytes of a PNG file and its size in pixels.\n"
"IPython and Jupyter show it inline.");

static PyMethodDef picture_methods[] = {
    {"_repr_png_", (PyCFunction)picture_repr_png, METH_NOARGS,
     "The PNG bytes, for IPython and Jupyter."},
    {"save", (PyCFunction)picture_save, METH_O,
     "save(path)\n--\n\nWrites the PNG file to path (str, bytes or path-like)."},
    {NULL, NULL, 0, NULL},
};

/* Both members are READONLY; T_OBJECT_EX raises AttributeError for a NULL field instead of
   returning None. */
static PyMemberDef picture_members[] = {
    {"png", T_OBJECT_EX, offsetof(Picture, png), READONLY, "The PNG file's bytes."},
    {"number", T_OBJECT_EX, offsetof(Picture, number), READONLY,
     "The figure's number in the engine, or None."},
    {NULL, 0, 0, 0, NULL},
};

static PyGetSetDef picture_getset[] = {
    {"size", (getter)picture_size, NULL, "(width, height) in pixels.", NULL},
    {"width", (getter)picture_width, NULL, "Width in pixels.", NULL},
    {"height", (getter)picture_height, NULL, "Height in pixels.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyType_Slot picture_slots[] = {
    {Py_tp_doc, (void *)picture_doc},
    {Py_tp_new, picture_new},
    {Py_tp_dealloc, picture_dealloc},
    {Py_tp_traverse, picture_traverse},
    {Py_tp_clear, picture_clear},
    {Py_tp_repr, picture_repr},
    {Py_tp_methods, picture_methods},
    {Py_tp_members, picture_members},
    {Py_tp_getset, picture_getset},
    {0, NULL},
};

/* HAVE_GC is required for the traverse and clear slots; IMMUTABLETYPE forbids setting attributes
   on the type, and without BASETYPE the type cannot be subclassed. */
PyType_Spec picture_type_spec = {
    .name = "tellurix.Picture",
    .basicsize = sizeof(Picture),
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_IMMUTABLETYPE,
    .slots = picture_slots,
};
