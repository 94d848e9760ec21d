// A script shader: the object ripples and shimmers with its clock. "Clock" counts the
// object's update steps; "Amplitude" (pixels) and "Speed" may be set by scripts. Give the
// object a grid of pieces (tesselate) for the ripple to bend it.

float4x4 ProjMatrix;
float Clock = 0;
float Amplitude = 3;
float Speed = 0.05;

sampler2D Image : register(s0);

struct Vertex {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

Vertex VS(Vertex v) {
    Vertex o = v;
    float phase = Clock * Speed + v.position.x * 0.04;
    o.position = mul(float4(v.position.x, v.position.y + sin(phase) * Amplitude, v.position.z, 1), ProjMatrix);
    return o;
}

float4 PS(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    float4 c = tex2D(Image, uv) * color;
    float band = 0.5 + 0.5 * sin(Clock * Speed * 2 - uv.x * 9 + uv.y * 3);
    // Premultiplied: the lightened colour stays within its alpha.
    c.rgb = min(c.rgb + c.a * 0.3 * band * band, c.a);
    return c;
}
