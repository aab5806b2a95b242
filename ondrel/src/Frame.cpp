/*
 * A position plus an orientation kept as a unit quaternion, with conversions between world and
 * local coordinates. Each translation or rotation first passes through the optional constraint,
 * which may change it in place; the non-const overloads let the caller see the filtered value.
 * Rotations are given in local coordinates and are appended as orientation times rotation.
 */
#include "ondrel/Frame.h"

#include "ondrel/Constraint.h"

namespace ondrel {

Frame::Frame(const Vec& position, const Quaternion& orientation) : _position(position) {
  setOrientation(orientation);
}

void Frame::setOrientation(const Quaternion& orientation) {
  _orientation = orientation;
  _orientation.normalize();
}

void Frame::setPositionAndOrientation(const Vec& position, const Quaternion& orientation) {
  setPosition(position);
  setOrientation(orientation);
}

void Frame::translate(Vec& translation) {
  if (_constraint) _constraint->constrainTranslation(translation, this);
  _position += translation;
}

void Frame::translate(const Vec& translation) {
  Vec t = translation;
  translate(t);
}

void Frame::rotate(Quaternion& rotation) {
  if (_constraint) _constraint->constrainRotation(rotation, this);
  setOrientation(_orientation * rotation);
}

void Frame::rotate(const Quaternion& rotation) {
  Quaternion q = rotation;
  rotate(q);
}

void Frame::rotateAroundPoint(Quaternion& rotation, const Vec& point) {
  if (_constraint) _constraint->constrainRotation(rotation, this);
  // The same rotation expressed in world coordinates swings the position about point.
  const Quaternion world = _orientation * rotation * _orientation.inverse();
  // A point equal to the position leaves the position unchanged.
  _position = point + world.rotate(_position - point);
  setOrientation(_orientation * rotation);
}

void Frame::rotateAroundPoint(const Quaternion& rotation, const Vec& point) {
  Quaternion q = rotation;
  rotateAroundPoint(q, point);
}

Vec Frame::coordinatesOf(const Vec& world) const {
  return _orientation.inverseRotate(world - _position);
}

Vec Frame::inverseCoordinatesOf(const Vec& local) const {
  return _orientation.rotate(local) + _position;
}

Vec Frame::transformOf(const Vec& world) const { return _orientation.inverseRotate(world); }

Vec Frame::inverseTransformOf(const Vec& local) const { return _orientation.rotate(local); }

const double* Frame::matrix() const {
  // Fills the member buffer, so the returned pointer stays valid until the next call.
  getMatrix(_matrix);
  return _matrix;
}

void Frame::getMatrix(double m[16]) const {
  _orientation.getMatrix(m);
  // The translation goes in elements 12 to 14, the column-major layout OpenGL uses.
  m[12] = _position.x;
  m[13] = _position.y;
  m[14] = _position.z;
}

}  // namespace ondrel
