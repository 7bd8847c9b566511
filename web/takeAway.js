// Taking the water away: "Save picture" downloads the next frame's pixels as a PNG, the canvas
// alone without the panel; "Record" a WebM clip of the canvas as the visitor sees it, through
// the browser's MediaRecorder, until the button is pressed again or for at most ten seconds.
// A browser without MediaRecorder, or whose recorder makes none of the WebM types below (WebKit's),
// gets no Record button; a recorder that will not start leaves the button as it was and the
// panel says why.
const recordLimitSeconds = 10;
// VP8 first: the lightest of the encoders on the machine that also draws the water.
const clipTypes = ['video/webm;codecs=vp8', 'video/webm;codecs=vp9', 'video/webm'];
// The browsers' default (2.5 Mbit/s in Chromium) blurs the fine ripples; ten seconds stay near 10 MB.
const clipBitsPerSecond = 8_000_000;

const saveButton = document.getElementById('save-picture');
const recordButton = document.getElementById('record');
const recordStatus = document.getElementById('record-status');
let program = null; // the running program, between vellmar-start and vellmar-stop
let recording = null; // { recorder, stream, chunks, secondsLeft, ticker }

// Local date and time, for names that sort: vellmar-2024-05-01-143012.
function fileName(extension) {
  const now = new Date();
  const two = (value) => String(value).padStart(2, '0');
  const date = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  return `vellmar-${date}-${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000); // the download has long read it
}

// The frame drawn in the next animation frame, read in the same callback: the program's
// own callback for that frame was asked for before this one, so it has drawn, and the drawing
// buffer is not yet handed to the page. Rows come bottom first from the GL.
function nextFrame(gl) {
  return new Promise((resolve) => requestAnimationFrame(() => {
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const pixels = new Uint8ClampedArray(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    const rows = new Uint8ClampedArray(pixels.length);
    for (let y = 0; y < height; ++y) {
      rows.set(pixels.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
    }
    resolve(new ImageData(rows, width, height));
  }));
}

async function savePicture() {
  if (!program) return;
  const frame = await nextFrame(program.ctx);
  const canvas = new OffscreenCanvas(frame.width, frame.height);
  canvas.getContext('2d').putImageData(frame, 0, 0);
  download(await canvas.convertToBlob({ type: 'image/png' }), fileName('png'));
}

function showRecording() {
  recordButton.setAttribute('aria-pressed', String(recording !== null));
  recordButton.textContent = recording ? `Stop recording (${recording.secondsLeft} s left)` : 'Record';
}

function stopRecording() {
  if (recording?.recorder.state === 'recording') recording.recorder.stop();
}

// The first of the clip types the browser records, or undefined.
const clipType = typeof MediaRecorder === 'function'
  ? clipTypes.find((type) => MediaRecorder.isTypeSupported(type)) : undefined;

function startRecording() {
  const stream = program.canvas.captureStream();
  let recorder;
  try {
    recorder = new MediaRecorder(stream, { mimeType: clipType, videoBitsPerSecond: clipBitsPerSecond });
    recorder.start();
  } catch (error) {
    for (const track of stream.getTracks()) track.stop();
    recordStatus.textContent = `Recording could not start: ${error.message}`;
    return;
  }
  recordStatus.textContent = '';
  const chunks = [];
  recorder.ondataavailable = (event) => chunks.push(event.data);
  recorder.onstop = () => {
    clearInterval(recording.ticker);
    for (const track of stream.getTracks()) track.stop();
    recording = null;
    showRecording();
    download(new Blob(chunks, { type: 'video/webm' }), fileName('webm'));
  };
  recording = { recorder, chunks, secondsLeft: recordLimitSeconds };
  recording.ticker = setInterval(() => {
    if (--recording.secondsLeft <= 0) stopRecording();
    else showRecording();
  }, 1000);
  showRecording();
}

saveButton.addEventListener('click', savePicture);
recordButton.hidden = clipType === undefined || !HTMLCanvasElement.prototype.captureStream;
recordButton.addEventListener('click', () => {
  if (recording) stopRecording();
  else if (program) startRecording();
});

addEventListener('vellmar-start', ({ detail }) => {
  program = detail;
});
addEventListener('vellmar-stop', () => {
  stopRecording(); // the canvas of a stopped run draws no more
  program = null;
});
