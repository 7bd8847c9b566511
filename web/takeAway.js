// Taking the water away: the current frame's pixels as a PNG, the canvas alone; and a WebM clip of
// the canvas as the visitor sees it, through the browser's MediaRecorder, for a given number of
// seconds or until stopped. A browser without MediaRecorder, or whose recorder makes none of the
// WebM types below (WebKit's), records nothing.

// VP8 first: the lightest of the encoders on the machine that also draws the water.
const clipTypes = ['video/webm;codecs=vp8', 'video/webm;codecs=vp9', 'video/webm'];
// The browsers' default (2.5 Mbit/s in Chromium) blurs the fine ripples; ten seconds stay near 10 MB.
const clipBitsPerSecond = 8_000_000;

// The first of the clip types the browser records, or undefined.
const clipType = typeof MediaRecorder === 'function'
  ? clipTypes.find((type) => MediaRecorder.isTypeSupported(type)) : undefined;

export const recordsClips = clipType !== undefined && typeof HTMLCanvasElement.prototype.captureStream === 'function';

// Local date and time, for names that sort: vellmar-2024-05-01-143012.
export function fileName(extension) {
  const now = new Date();
  const two = (value) => String(value).padStart(2, '0');
  const date = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  return `vellmar-${date}-${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
}

export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000); // the download has long read it
}

// The program's water as it stands, drawn again with no step taken and read back in the same
// task, before the browser hands the drawing buffer to the page: paused or running, the picture
// is the water's current one. Rows come bottom first from the GL.
function currentFrame(program) {
  const gl = program.ctx;
  program.redraw();
  const width = gl.drawingBufferWidth;
  const height = gl.drawingBufferHeight;
  const pixels = new Uint8ClampedArray(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  const rows = new Uint8ClampedArray(pixels.length);
  for (let y = 0; y < height; ++y) {
    rows.set(pixels.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
  }
  return new ImageData(rows, width, height);
}

// The program's current water as a PNG Blob.
export function framePicture(program) {
  const frame = currentFrame(program);
  const canvas = new OffscreenCanvas(frame.width, frame.height);
  canvas.getContext('2d').putImageData(frame, 0, 0);
  return canvas.convertToBlob({ type: 'image/png' });
}

// Records the canvas for seconds (whole ones), or until stop(). onTick(secondsLeft) hears the
// count every second. Returns { clip: Promise of the WebM Blob, stop }; throws where the browser
// records none or its recorder will not start.
export function recordClip(canvas, seconds, onTick = () => {}) {
  if (!recordsClips) throw new DOMException('this browser records no WebM clip of a canvas', 'NotSupportedError');
  const stream = canvas.captureStream();
  let recorder;
  try {
    recorder = new MediaRecorder(stream, { mimeType: clipType, videoBitsPerSecond: clipBitsPerSecond });
    recorder.start();
  } catch (error) {
    for (const track of stream.getTracks()) track.stop();
    throw error;
  }
  const chunks = [];
  let secondsLeft = seconds;
  const stop = () => {
    if (recorder.state === 'recording') recorder.stop();
  };
  const ticker = setInterval(() => {
    if (--secondsLeft <= 0) stop();
    else onTick(secondsLeft);
  }, 1000);
  const clip = new Promise((resolve) => {
    recorder.ondataavailable = (event) => chunks.push(event.data);
    recorder.onstop = () => {
      clearInterval(ticker);
      for (const track of stream.getTracks()) track.stop();
      resolve(new Blob(chunks, { type: 'video/webm' }));
    };
  });
  return { clip, stop };
}
