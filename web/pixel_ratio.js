// The drawing's pixels per CSS pixel, which SDL sizes the canvas's drawing buffer by: the screen's
// own density, capped by the page (Module.drawingPixelRatio), since past a point more pixels cost
// frames and show nothing more.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return Module['drawingPixelRatio'] ? Module['drawingPixelRatio'](ratio) : ratio;
  },
});
