// A React site's use of the element, as its TSX would have it: siteNode.test.mjs runs tsc on it
// against the declarations the package installs and @types/react. Each line under a
// ts-expect-error comment must be an error, or tsc fails.
import { useEffect, useRef, useState } from 'react';
import 'vellmar';
import type { VellmarErrorDetail, VellmarState, VellmarWater } from 'vellmar';

export function Pool({ floor }: { floor: string }) {
  const water = useRef<VellmarWater>(null);
  const [why, setWhy] = useState<string | null>(null);
  useEffect(() => {
    const element = water.current;
    if (!element) return undefined;
    // What fired before this listener: the state and the pictures say it.
    const state: VellmarState = element.state;
    if (state === 'failed') setWhy(element.error?.message ?? null);
    if (element.pictures.floor?.status === 'refused') setWhy(element.pictures.floor.problem ?? null);
    const heard = (event: CustomEvent<VellmarErrorDetail>) => setWhy(event.detail.message);
    element.addEventListener('vellmar-error', heard);
    return () => element.removeEventListener('vellmar-error', heard);
  }, []);
  return (
    <>
      <vellmar-water ref={water} floor={floor} sky="sky.png" sky-strength={0.4} rate={60} passes={2}
        controls="folded" keys="focus" interactive="pointer" paused={false} log
        className="hero" style={{ height: '60vh' }} id="pool" title="Rippling water"
        onClick={(event) => console.log(event.clientX)}
        onvellmar-ready={(event) => console.log(event.target)}
        onvellmar-error={(event) => setWhy(event.detail.message)}>
        <h1>Words over the water</h1>
      </vellmar-water>
      <vellmar-water rate="0.5" sky-strength="1" maps="maps/" hold controls />
      {why && <p>{why}</p>}
    </>
  );
}

export function Mistakes() {
  return (
    <>
      {/* @ts-expect-error: one pass or two */}
      <vellmar-water passes={3} />
      {/* @ts-expect-error: the pointer or none */}
      <vellmar-water interactive="mouse" />
      {/* @ts-expect-error: a rate is a number or its text */}
      <vellmar-water rate={[60]} />
      {/* @ts-expect-error: the error event's detail has no such field */}
      <vellmar-water onvellmar-error={(event) => console.log(event.detail.code)} />
    </>
  );
}

// The properties take the numbers the attributes stand for.
export function setUp(element: VellmarWater) {
  element.rate = 60;
  element.skyStrength = 0.25;
  element.floor = new URL('https://pictures.example.org/pool.jpg');
  element.controls = true;
  const rate: string = element.rate;
  console.log(rate);
  void element.setPicture('floor', null).then((nothing: null) => nothing);
  // @ts-expect-error: the state is read, never set
  element.state = 'running';
}
